/*
 * Asks the update server for its newest version text with a blocking GET. It compares that with
 * the installed version and shows either a download question or a latest-version message.
 */
#include "prefs/update_check.h"

#include "c4d.h"
#include "module/release.h"
#include "net/http_get_text.h"
#include "prefs/names.h"
#include "prefs/version_compare.h"

namespace {
struct HostTextDeleter {
  void operator()(Char* text) const { DeleteMem(text); }
};
}  // namespace

void CheckForUpdate() {
  const String url = String("http://") + kUpdateServerHost + "/php/send/mail/update2.php";
  // The host-made copy of the address is freed with DeleteMem through the deleter.
  std::unique_ptr<Char, HostTextDeleter> urlText(url.GetCStringCopy(STRINGENCODING::XBIT));
  if (!urlText) return;
  const std::unique_ptr<char[]> reply = HttpGetText(urlText.get());
  // The copy is released once the request returns, before any dialog opens.
  urlText.reset();
  if (!reply) return;
  if (IsNewerVersion(reply.get(), release::kVersionText)) {
    // The reply text is shown exactly as the server sent it.
    QuestionDialog(String("Do you want to download ") + kProductWord + String(reply.get()));
  } else {
    MessageDialog(String("You already have the latest version of ") + kProductWord);
  }
}
