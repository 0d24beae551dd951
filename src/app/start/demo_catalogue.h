#pragma once

#include "app/start/workstation.h"

#include <QString>

namespace tomarel::app {

// The publisher that owns the demo workstation (valid INN check digit).
inline const QString kDemoOwnerInn = QStringLiteral("7704123450");
inline const QString kDemoOwnerName = QStringLiteral("ООО «Издательство Северное Слово»");
inline constexpr int kDemoProductCount = 360;

// Fills a delivered catalogue with the demo owner and `count` products with
// their attribute values (the mirrored columns agreeing), in one
// transaction; the same every time. Returns the settings the demo needs
// ("INN" of the owner). Throws platform::TomarelError; nothing is written
// then.
ParamValues FillDemoCatalogue(const QString& cataloguePath, int count = kDemoProductCount);

} // namespace tomarel::app
