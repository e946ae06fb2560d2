def f(:
    _("unclosed
    ngettext("a", 
