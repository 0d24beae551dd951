#pragma once

#include <QIcon>
#include <QPixmap>

namespace tomarel::app {

// The pictures of the tool bar and menus. The desktop's theme gives them
// where it has the freedesktop name; otherwise the program's own drawing
// stands in, so the tool bar looks the same without a theme.
enum class AppIconKind {
    SupplierCard,
    LoadPrice,
    SavePrice,
    SendPrice,
    LoadOrder,
    MakeWaybill,
    SaveWaybill,
    PrintWaybill,
    PrintLabels,
    IncludeImages,
    Find,
    Delete,
    Options,
    Help,
    Exit,
};

QIcon AppIcon(AppIconKind kind);
// The program's own drawing, without the theme.
QIcon FallbackIcon(AppIconKind kind);
// The freedesktop name tried first.
QString ThemeIconName(AppIconKind kind);
// The picture of the about box; its texts stand on it in labels.
QPixmap AboutPicture();

} // namespace tomarel::app
