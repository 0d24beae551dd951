// Anchor of the tomarel_store library; the folder's code lives beside it.
namespace tomarel::store {
int moduleAnchor() { return 0; }
} // namespace tomarel::store
