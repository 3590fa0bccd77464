#include "signing/last_verification.h"

#include <gtest/gtest.h>

#include "crypto/trust.h"
#include "platform/folders.h"
#include "support/files.h"
#include "support/home.h"

namespace {

using platform::Path;

// A verdict stands for the bytes that were judged, under the authorities that judged them, and for nothing else:
// a rewrite of the same size within the same tick of the clock must not pass for the file that was verified.
TEST(LastVerification, HoldsOnlyWhileTheBytesAndTheAuthoritiesAreThoseJudged) {
    const support::IsolatedHome home;
    const Path file = support::write_file("signed.pdf", "%PDF-1.7 as signed");
    const auto verify = [&](std::string_view judged) {
        LastVerification().keep(judged, {.message = "judged", .records = {SigInfo{.index = 7}}});
    };

    verify("%PDF-1.7 as signed");
    ASSERT_TRUE(LastVerification::of(file));
    EXPECT_EQ(LastVerification::of(file)->message, "judged");
    EXPECT_EQ(LastVerification::of(file)->records.at(0).index, 7);
    // The same bytes under another name, as the signed file is checked in its working copy and then shown.
    EXPECT_TRUE(LastVerification::of(support::write_file("other.pdf", "%PDF-1.7 as signed")));
    EXPECT_FALSE(LastVerification::of(support::write_file("other.pdf", "%PDF-1.7 as signed ")));
    EXPECT_FALSE(LastVerification::of(support::home() / "missing.pdf"));

    support::write_file(file, "%PDF-1.7 as forged");
    EXPECT_FALSE(LastVerification::of(file));

    verify("%PDF-1.7 as forged");
    // The home's own authorities, which take the place of those of the program folder.
    support::write_file(platform::config_folder() / "trust_anchors.pem", "another authority");
    ASSERT_EQ(crypto::trust_anchors_file(), platform::config_folder() / "trust_anchors.pem");
    EXPECT_FALSE(LastVerification::of(file));

    // The file changed while it was being read: what was judged is not what is there.
    verify("%PDF-1.7 as signed");
    EXPECT_FALSE(LastVerification::of(file));

    // The authorities changed while the file was being verified, and then changed back.
    support::write_file(file, "%PDF-1.7 as forged");
    {
        const LastVerification verification;
        support::write_file(platform::config_folder() / "trust_anchors.pem", "an authority that came and went");
        verification.keep("%PDF-1.7 as forged", {.message = "judged in part by another authority"});
    }
    support::write_file(platform::config_folder() / "trust_anchors.pem", "another authority");
    EXPECT_FALSE(LastVerification::of(file));
}

}  // namespace
