#pragma once
// Texts of the 24 ticket-number labels above the fare cells, in the twelve numbering styles.

#include <QString>
#include <array>
#include <optional>

inline constexpr int SeirikenStyleCount = 12;

// The face of label 1: the digit face for the purely numeric styles, else the proportional Gothic.
enum class LabelFace { Number, Gothic, Unchanged };

struct SeirikenLabels {
    // texts[k - 1] is label k; nullopt where the style leaves a label as it was.
    std::array<std::optional<QString>, 24> texts;
    LabelFace label1Face = LabelFace::Unchanged;
};

// Number text: decimal, "0" in front of one digit when padding, then full-width digits.
QString seirikenNumberText(int number, bool pad);

// What a call with this style (0..11; anything else writes no text) and padding writes.
SeirikenLabels seirikenLabels(int style, bool pad);

// The options list entry of a style: its prefix, a blank and the last number of the panel.
QString seirikenStyleListText(int style);

// The message of an error while writing the labels.
QString seirikenErrorMessage(int code, const QString& description);
