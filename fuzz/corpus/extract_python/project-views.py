from flask_babel import gettext as _, ngettext


def index(name, count):
    title = _("Hello")
    body = _("Unknown id")  # noqa
    greeting = _(f"Hi {name}")
    apples = ngettext("%(num)d apple", "%(num)d apples", count)
    return title, body, greeting, apples
