// Anchor of the tomarel_catalogue library; the folder's code lives beside it.
namespace tomarel::catalogue {
int moduleAnchor() { return 0; }
} // namespace tomarel::catalogue
