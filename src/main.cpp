// vorlane: language server and checker for the gettext catalogs of Python projects.
int main() { return 0; }
