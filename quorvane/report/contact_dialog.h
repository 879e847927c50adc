// The contact dialog of the report: a hidden backdrop with the QR code, the
// contact person and number, and the copy and close buttons. The page's
// script opens it from the call-to-action link "open-contact-modal".

#ifndef QUORVANE_REPORT_CONTACT_DIALOG_H_
#define QUORVANE_REPORT_CONTACT_DIALOG_H_

#include <string>

namespace quorvane::report {

// The dialog markup, `div#contact-modal.contact-modal` closed as loaded. The
// branding constants are inserted as they stand.
std::string contact_dialog();

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_CONTACT_DIALOG_H_
