#include "quorvane/workbooks/cell_style.h"

namespace quorvane::workbooks {

CellStyle title_style() {
  CellStyle s;
  s.font_size = 18;
  s.bold = true;
  s.font_color = WHITE;
  s.fill = BLUE;
  s.vertical = VAlign::kCenter;
  return s;
}

CellStyle subtitle_style() {
  CellStyle s;
  s.font_size = 10;
  s.font_color = MUTED;
  s.vertical = VAlign::kCenter;
  return s;
}

CellStyle header_style() {
  CellStyle s;
  s.font_size = 10;
  s.bold = true;
  s.font_color = WHITE;
  s.fill = HEADER_BLUE;
  s.horizontal = HAlign::kCenter;
  s.vertical = VAlign::kCenter;
  s.wrap = true;
  s.bottom_border = THIN_GRAY;
  return s;
}

CellStyle data_style() {
  CellStyle s;
  s.font_size = 9;
  s.font_color = TEXT;
  s.vertical = VAlign::kTop;
  s.wrap = true;
  s.bottom_border = THIN_GRAY;
  return s;
}

}  // namespace quorvane::workbooks
