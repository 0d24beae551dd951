// Anchor of the tomarel_app library; the application's code lives beside it.
namespace tomarel::app {
int moduleAnchor() { return 0; }
} // namespace tomarel::app
