#pragma once
#include "text/texts.h"

#include <QString>

#include <array>
#include <cstddef>

// The shape of every table of texts: one row per key, one column per language.
// Only the text/ sources include this; everyone else asks for a text by its key.
namespace TextTable {

struct Entry {
    const char* form;     // before any switch; null when the window has no such text
    std::array<const char*, kLanguageCount> text;
};

// A row names its key, so a table looked up by position cannot hold its rows
// in another order than their keys': the build checks each table (inOrder).
template <typename Key>
struct Keyed {
    Key key;
    Entry entry;
};

template <typename Key, std::size_t N>
constexpr bool inOrder(const std::array<Keyed<Key>, N>& table)
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].key) != i)
            return false;
    return true;
}

// Every entry has a text in every language, or in none (a value that shows
// nothing): a row written before a language was added leaves its new column
// empty, and the build stops at the table's check.
template <typename Key, std::size_t N>
constexpr bool complete(const std::array<Keyed<Key>, N>& table)
{
    for (const Keyed<Key>& row : table) {
        int filled = 0;
        for (const char* text : row.entry.text)
            filled += text != nullptr && text[0] != '\0';
        if (filled != 0 && filled != kLanguageCount)
            return false;
    }
    return true;
}

// The row at `index`, or the first row for an index the table does not have.
template <typename Table>
const Entry& row(const Table& table, int index)
{
    return table[static_cast<std::size_t>(index) < table.size() ? static_cast<std::size_t>(index) : 0].entry;
}

inline QString pick(const Entry& entry, UiLanguage language)
{
    const int column = static_cast<int>(language);
    return QString::fromUtf8(entry.text[static_cast<std::size_t>(column >= 0 && column < kLanguageCount ? column : 0)]);
}

} // namespace TextTable
