from gettext import gettext as _

print(_("Hello"))
größe = _("Not in any catalog")
print(_("Goodbye"))
