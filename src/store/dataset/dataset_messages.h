/*
 * Holds the Russian error texts of the dataset code as UTF-8 literals and turns them into QString
 * on use. A caller passes a constant through msg() and, where the text has a %1, fills in the
 * field or table name with arg(), as buildFields does before throwing.
 */
#pragma once

// The texts a Dataset shows in the application's error box.

#include <QString>

namespace tomarel::store::dataset_messages
{

inline const char* const kMsgClosed = "Набор данных закрыт";
inline const char* const kMsgNoQuery = "Для набора данных не задан текст запроса";
inline const char* const kMsgNotEditing = "Набор данных не находится в режиме вставки или редактирования";
inline const char* const kMsgReadOnly = "Набор данных доступен только для чтения";
inline const char* const kMsgEmpty = "Набор данных пуст";
inline const char* const kMsgNoField = "Поле \"%1\" не найдено";
inline const char* const kMsgDerivedField = "Значение поля \"%1\" вычисляется и не может быть изменено";
inline const char* const kMsgNoTable = "Таблица \"%1\" не найдена в базе данных";
inline const char* const kMsgRowGone = "Запись не найдена: возможно, она удалена или изменена";
inline const char* const kMsgLocateArgs = "Число полей поиска не совпадает с числом значений";

// The literals' bytes must be UTF-8 in the built program, or the Cyrillic comes out garbled. The
// %1 mark is left in the result for the caller to replace.
inline QString msg(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace tomarel::store::dataset_messages
