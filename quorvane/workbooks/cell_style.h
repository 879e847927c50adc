// The look of a worksheet cell as a plain value, the workbooks' palette and
// their named styles.

#ifndef QUORVANE_WORKBOOKS_CELL_STYLE_H_
#define QUORVANE_WORKBOOKS_CELL_STYLE_H_

#include <cstdint>
#include <string>

namespace quorvane::workbooks {

// Colours as 0xRRGGBB.
inline constexpr uint32_t BLUE = 0x1746A2;
inline constexpr uint32_t LIGHT_BLUE = 0xEAF2FF;
inline constexpr uint32_t HEADER_BLUE = 0x1D4E9E;
inline constexpr uint32_t GREEN = 0xDCFCE7;
inline constexpr uint32_t ORANGE = 0xFEF3C7;
inline constexpr uint32_t RED = 0xFEE2E2;
inline constexpr uint32_t GRAY = 0xF1F5F9;
inline constexpr uint32_t TEXT = 0x1E293B;
inline constexpr uint32_t MUTED = 0x64748B;
inline constexpr uint32_t WHITE = 0xFFFFFF;
// The colour of the thin bottom border of header and data cells.
inline constexpr uint32_t THIN_GRAY = 0xDCE5F0;

// Every cell font.
inline constexpr const char* kFontName = "Microsoft YaHei";

enum class HAlign : uint8_t { kGeneral, kCenter, kRight };
enum class VAlign : uint8_t { kBottom, kCenter, kTop };

inline constexpr uint32_t kNoColor = 0xFFFFFFFF;

struct CellStyle {
  double font_size = 11;
  bool bold = false;
  uint32_t font_color = kNoColor;  // kNoColor: the writer's default
  uint32_t fill = kNoColor;        // solid fill; kNoColor: none
  HAlign horizontal = HAlign::kGeneral;
  VAlign vertical = VAlign::kBottom;
  bool wrap = false;
  uint32_t bottom_border = kNoColor;  // thin line of that colour; kNoColor: none
  std::string number_format = {};     // empty: General

  bool operator==(const CellStyle&) const = default;
};

// The named styles of both workbooks.
CellStyle title_style();     // 18 bold white on BLUE, centred vertically
CellStyle subtitle_style();  // 10 MUTED, centred vertically
CellStyle header_style();    // 10 bold white on HEADER_BLUE, centred, wrapped, ruled
CellStyle data_style();      // 9 TEXT, top, wrapped, ruled

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_CELL_STYLE_H_
