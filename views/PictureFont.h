#pragma once

// The one typeface of the plot program's pictures and of the films: texts,
// numbers and the IPA symbols alike, so that a figure reads as one piece.
// Charis SIL has every symbol the program writes, the world's inventories'
// diacritics included; the package depends on it.
inline constexpr const char* pictureFamily = "Charis SIL";
