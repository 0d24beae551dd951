// Anchor of the tomarel_trade library; the folder's code lives beside it.
namespace tomarel::trade {
int moduleAnchor() { return 0; }
} // namespace tomarel::trade
