#pragma once

#include <QString>

// The code families of the catalogue, one table each, for the writers, the
// readers and the import alike: which description types count as books or
// carriers, and the codes of binding, packaging, aspect ratio and carrier
// format (those of the EDItEUR lists the distributor reads: List 150 product
// form, List 175 form detail, List 80 packaging).
namespace tomarel::values {

// Description types by what the exchange does with their binding ("F010b")
// or carrier ("M036") text.
//
// The two directions differ on purpose: on export puzzles (31) are described
// as books, with ProductContentType "10" and their binding as product form,
// while a file that comes in gives a puzzle no binding; and on import every
// type from 32 to 40 is a carrier whose description is kept, while only the
// types 32..37 have their carrier written as product form on export (the
// others go out with their type's own form).
enum class TypeFamily {
    BooksOnExport,    // 1, 8, 9, 13, 19, 27, 31
    BooksOnImport,    // 1, 8, 9, 13, 19, 27
    CarriersOnExport, // 32..37
    CarriersOnImport, // 32..40
};
bool IsInFamily(TypeFamily family, int descriptionTypeNo);

// Binding texts and their product form codes: "в обл." <-> "BC", "в пер." <-> "BB".
// The code of a binding text, or the text itself when it is none.
QString BindingCode(const QString& text);
bool IsBindingText(const QString& text);
// The binding text of a code; empty when the code is none of them.
QString BindingText(const QString& code);

// Packaging: "коробка" <-> "09", "папка" <-> "14", "футляр" <-> "10".
// The code of a text in any case, or the text itself when it is none.
QString PackagingCode(const QString& text);
// The text of a code, or the code itself when it is none.
QString PackagingText(const QString& code);

// Free-typed names ("16 : 9", "Audio-CD (MP3)") with each known name replaced
// by its code: "16:9" -> "E225", "MP3" -> "A103".
QString AspectRatioCode(const QString& value);
QString CarrierFormatCode(const QString& value);
// A code of a digital format (V201..V203, A101..A112, D101..D105); other
// carrier codes go out as "Other" form detail.
bool IsDigitalFormatCode(const QString& code);

} // namespace tomarel::values
