// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ticket plugin (.4SP): a hand-written, declarative description of a numbered ticket
// (整理券) in UTF-8 TOML, format "zelmora-ticket" version 1 (docs/ticket-plugins.md).
// Nothing in it is ever run: it holds the plugin's description (PlgInfo), its remarks,
// its company names and a list of drawing items. Reading is safe for any bytes: a file
// that is not this format, another version, or inconsistent is rejected with the reason.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The plugin description Zelmora4_GetPlgInfo fills: 14 signed 32-bit fields, 56 bytes, in
// this order. The first field holds the plugin's format version.
struct PlgInfo {
    qint32 Version = 0;
    qint32 PrevWidth = 0;         // picture width in pixels, 16..2000
    qint32 PrevHeight = 0;        // picture height in pixels, 16..2000
    qint32 CanDate = 0;           // 1: prints a date
    qint32 CanTime = 0;           // 1: prints a time
    qint32 CanRoute = 0;          // 1: prints the route number
    qint32 CanStopName = 0;       // 1: prints the stop name
    qint32 CanBarcode = 0;        // 1: prints barcodes; the next five fields count only then
    qint32 BarcodeCount = 0;      // barcodes on the ticket
    qint32 RouteMax = 0;          // highest route number a barcode carries
    qint32 BarcodeRouteMode = 0;  // 1 serial route numbers; 2 route number + round-trip flag
    qint32 StopFrom = 0;          // ticket numbers a barcode carries, from..to
    qint32 StopTo = 0;
    qint32 CorpCount = 0;         // company names to switch between
    bool operator==(const PlgInfo&) const = default;
};
static_assert(sizeof(PlgInfo) == 56, "PlgInfo is 14 signed 32-bit fields");

inline constexpr int PluginFormatVersion = 1;
inline constexpr qint64 MaxPluginBytes = 64 * 1024;
inline constexpr int MinPictureSide = 16, MaxPictureSide = 2000;
inline constexpr int MaxItems = 256;
inline constexpr int MaxCompanies = 32;
inline constexpr int MaxBarcodes = 8;

// What a placeholder in a text stands for.
enum class Field { Stop, Date, Year, Month, Day, Time, Route, Ticket, Row, Company, Barcode };

// A text with placeholders: literal runs and fields, in order.
struct TextPiece {
    QString literal;                // used when field is empty
    std::optional<Field> field;
    bool operator==(const TextPiece&) const = default;
};
using TextTemplate = std::vector<TextPiece>;

enum class ItemType { Text, Number, Line, Box, Barcode };
enum class Align { Left, Center, Right };
enum class LineStyle { Solid, Dash, Dot };
enum class Symbology { Codabar, Itf };  // NW-7, Interleaved 2 of 5

// Colours are 0xRRGGBB.
struct TicketItem {
    ItemType type = ItemType::Text;
    int line = 0;  // where the item starts in the file, for messages
    // text, number: the text; number fills the box x, y, width, height with it
    TextTemplate text;
    QString face;
    int size = 12;  // text: pixel size
    int weight = 400;  // 100..900, 400 normal, 700 bold
    bool italic = false;
    bool antialias = true;
    Align align = Align::Left;
    int fit = 0;      // text: wider text is squeezed to this width (0: never)
    int spacing = 0;  // text: extra pixels between characters
    quint32 color = 0x000000;
    // geometry: text anchor (x, y top); number, box: rectangle; line: from x, y to x2, y2;
    // barcode: top left corner, bar length `height`
    int x = 0, y = 0, width = 0, height = 0, x2 = 0, y2 = 0;
    // line, box
    int lineWidth = 1;
    LineStyle style = LineStyle::Solid;
    std::optional<quint32> fill;
    int radius = 0;
    // barcode
    int module = 1;         // narrow module width in whole pixels
    bool vertical = false;  // reading from top to bottom instead of left to right
};

// How the ticket data goes into a barcode (the same data in every barcode of a ticket).
struct BarcodeSpec {
    Symbology symbology = Symbology::Codabar;
    int roundTripFlag = 0;  // the flag digit of BarcodeRouteMode 2: 0 outbound, 1 return
};

struct TicketPlugin {
    PlgInfo info;
    QString remarks;
    QStringList companies;
    BarcodeSpec barcode;
    std::vector<TicketItem> items;
};

struct PluginParse {
    std::optional<TicketPlugin> plugin;
    QString error;  // why not, "line N: ..." where a place is known
    bool ok() const { return plugin.has_value(); }
};

// Reads a plugin from its bytes, with every check of the format except the barcodes' fit
// inside the picture (that needs the symbology's widths; see loadPlugin in plugins.h).
PluginParse parsePlugin(QByteArrayView bytes);

// Reads at most MaxPluginBytes + 1 bytes of a regular file; false with the reason when it is
// missing, not a regular file, unreadable or too large.
bool readPluginBytes(const QString& path, QByteArray& bytes, QString& error);
