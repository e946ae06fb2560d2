from gettext import gettext as _

_("Hello")
ngettext("apple", "apples", n)
pgettext("menu", "Open")
npgettext("ctx", "one", "many", n)
dgettext("admin", "Save")
dngettext("d", "s", "p", 2)
lazy_gettext("lazy")
_("a" "b"
  "c")
_(f"x{y}")
_("%s" % v)
_("{}".format(v))
_(name)
gettext(r"raw\n", u"uni")
_(b"bytes")
_('''triple
''')
obj.gettext("method")
_(_("nested"))
