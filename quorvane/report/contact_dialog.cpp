#include "quorvane/report/contact_dialog.h"

#include "quorvane/contact_assets/branding.h"
#include "quorvane/contact_assets/wechat_qr.h"

namespace quorvane::report {

std::string contact_dialog() {
  std::string html;
  html +=
      "<div class=\"contact-modal\" id=\"contact-modal\" role=\"dialog\" aria-modal=\"true\" "
      "aria-labelledby=\"contact-modal-title\" aria-hidden=\"true\">\n"
      "<div class=\"contact-dialog\">\n"
      "<button class=\"modal-close\" type=\"button\" data-close-contact "
      "aria-label=\"关闭联系窗口\">&times;</button>\n";
  html += "<div class=\"contact-qr\"><img src=\"" + contact_assets::wechat_qr_data_uri() +
          "\" alt=\"" + contact_assets::CONTACT_PERSON + "个人微信二维码\"></div>\n";
  html +=
      "<div class=\"contact-detail\">\n"
      "<p class=\"modal-eyebrow\">免费预约30分钟报告解读</p>\n"
      "<h2 id=\"contact-modal-title\">添加微信，沟通体检结果</h2>\n";
  html += std::string("<p class=\"contact-name\">") + contact_assets::CONTACT_PERSON + "</p>\n";
  html += std::string("<p class=\"contact-number\">微信（同电话）：") + contact_assets::CONTACT +
          "</p>\n";
  html +=
      "<p class=\"contact-note\">添加微信时，请备注“报告解读”。</p>\n"
      "<p "
      "class=\"contact-explain\">你也可以把体检报告一并发给我，我会结合报告说明问题和后续治理思路。"
      "</p>\n"
      "<div class=\"contact-modal-actions\">";
  html += std::string(
              "<button class=\"modal-button primary\" id=\"copy-wechat\" type=\"button\" "
              "data-contact=\"") +
          contact_assets::CONTACT + "\">复制微信号</button>";
  html +=
      "<button class=\"modal-button secondary\" type=\"button\" "
      "data-close-contact>关闭</button></div>\n"
      "</div>\n"
      "</div>\n"
      "</div>\n";
  return html;
}

}  // namespace quorvane::report
