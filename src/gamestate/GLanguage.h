#pragma once
// GLanguage: the language index used everywhere in the game. The translation table's column
// for a language is its value + 2.
enum class GLanguage { zh_j = 0, zh_f = 1, en = 2, ja = 3, ko = 4 };
