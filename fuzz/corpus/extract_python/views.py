from flask_babel import gettext as _, ngettext, pgettext


def cart_summary(count):
    return ngettext("%(num)d book in your cart", "%(num)d books in your cart", count) % {"num": count}


def greeting(user):
    # Interpolated before the lookup: the catalog never sees this text.
    return _(f"Welcome back, {user.name}!")


def book_title(book):
    return _("Now reading: %(title)s") % {"title": book.title}


def checkout_button():
    return pgettext("button", "Checkout")


def shipping_notice():
    # Nobody added this message to the catalogs yet.
    return _("Free shipping on orders over 30 euros")
