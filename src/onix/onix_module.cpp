// Anchor of the tomarel_onix library; the folder's code lives beside it.
namespace tomarel::onix {
int moduleAnchor() { return 0; }
} // namespace tomarel::onix
