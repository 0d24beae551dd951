// Anchor of the tomarel_transfer library; the folder's code lives beside it.
namespace tomarel::transfer {
int moduleAnchor() { return 0; }
} // namespace tomarel::transfer
