// The maker's branding: names and contact details shown in the window footer,
// the HTML report and the rectification workbook.
//
// Every value is plain text without markup characters (no "<", ">", "&" or
// quotes), so it can be placed into a page or a cell as it stands.

#ifndef QUORVANE_CONTACT_ASSETS_BRANDING_H_
#define QUORVANE_CONTACT_ASSETS_BRANDING_H_

namespace quorvane::contact_assets {

// The maker's brand line.
inline constexpr const char* BRAND_NAME = "澄序知识工坊";
// One line on what the maker offers.
inline constexpr const char* BRAND_POSITIONING = "企业知识治理与知识库建设咨询";
// The maker's phone number, which is also its WeChat number.
inline constexpr const char* CONTACT = "13800138000";
// The maker's WeChat official-account name.
inline constexpr const char* WECHAT_OFFICIAL = "澄序知识笔记";
// The maker's Xiaohongshu account name.
inline constexpr const char* XIAOHONGSHU = "澄序聊知识库";
// The display name of the contact person.
inline constexpr const char* CONTACT_PERSON = "林澄";

}  // namespace quorvane::contact_assets

#endif  // QUORVANE_CONTACT_ASSETS_BRANDING_H_
