/*
 * Turns an achievement's icon name into the code point of its glyph with one lookup in a constant
 * hash table.
 */
#include "features/home/model/achievement_icon.h"

#include <QHash>

namespace vt {

char32_t achievementIcon(const QString& name) {
    // The table is built on the first call and kept for the life of the program; later calls only
    // read it.
    static const QHash<QString, char32_t> icons{
        {QStringLiteral("flag"), 0xE153},         {QStringLiteral("fire"), 0xEF55},
        {QStringLiteral("trophy"), 0xEA23},       {QStringLiteral("shield"), 0xE9E0},
        {QStringLiteral("trending_up"), 0xE8E5},  {QStringLiteral("chat"), 0xE0CB},
        {QStringLiteral("timer"), 0xE425},        {QStringLiteral("hourglass"), 0xE88B},
        {QStringLiteral("waves"), 0xE176},        {QStringLiteral("balance"), 0xEAF6},
        {QStringLiteral("rocket"), 0xEB9B},       {QStringLiteral("schedule"), 0xE8B5},
        {QStringLiteral("pattern"), 0xE4FB},      {QStringLiteral("edit_note"), 0xE745},
        {QStringLiteral("calendar"), 0xEBCC},     {QStringLiteral("grid_view"), 0xE9B0},
        {QStringLiteral("rule"), 0xF1C2},         {QStringLiteral("menu_book"), 0xEA19},
        {QStringLiteral("collections"), 0xE431},  {QStringLiteral("center_focus"), 0xE3B4},
        {QStringLiteral("construction"), 0xEA3C}, {QStringLiteral("today"), 0xE8DF},
        {QStringLiteral("school"), 0xE80C},
    };
    // The match is exact and case-sensitive, so "Flag" gets the default just as an unknown name
    // does.
    return icons.value(name, 0xF06F);
}

}  // namespace vt
