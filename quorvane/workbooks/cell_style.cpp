/*
 * Builds the workbooks' named cell styles as plain values with designated initializers, so a field
 * left out keeps its CellStyle default, and the fields listed must follow their declaration order
 * in the struct.
 */
#include "quorvane/workbooks/cell_style.h"

namespace quorvane::workbooks {

CellStyle title_style() {
  return {.font_size = 18,
          .bold = true,
          .font_color = WHITE,
          .fill = BLUE,
          .vertical = VAlign::kCenter};
}

CellStyle subtitle_style() {
  return {.font_size = 10, .font_color = MUTED, .vertical = VAlign::kCenter};
}

CellStyle header_style() {
  return {.font_size = 10,
          .bold = true,
          .font_color = WHITE,
          .fill = HEADER_BLUE,
          .horizontal = HAlign::kCenter,
          .vertical = VAlign::kCenter,
          .wrap = true,
          .bottom_border = THIN_GRAY};
}

CellStyle data_style() {
  // No fill is named, so it stays kNoColor and the cell has none.
  return {.font_size = 9,
          .font_color = TEXT,
          .vertical = VAlign::kTop,
          .wrap = true,
          .bottom_border = THIN_GRAY};
}

}  // namespace quorvane::workbooks
