#pragma once
#include <QString>

namespace store {
class Query;
}

// The saved message texts ("이모티콘"), kept by theme (Gubun, from 1).
namespace emoticons {

// Opens q on Num and aText of one theme's texts, or of every theme for
// theme 0, in the order they were saved.
void openTheme(store::Query* q, int theme);
// Saves a text under a theme. Throws store::Error.
void add(int theme, const QString& text);
// Deletes the text with this number. Throws store::Error.
void remove(qint64 num);

} // namespace emoticons
