// Anchor of the tomarel_labels library; the folder's code lives beside it.
namespace tomarel::labels {
int moduleAnchor() { return 0; }
} // namespace tomarel::labels
