#pragma once

#include <gmock/gmock.h>

#include "eseal/sign_util.h"
#include "support/scripted_seal_ui.h"
#include "support/seals.h"

/// An engine and the person in front of it.
struct EngineTest : testing::Test {
    using Texts = std::vector<std::string>;

    /// As a control does it. The person knows the PIN of `user`.
    int seal_as(const std::string& user, std::string_view content = "contract") {
        ui.logins = {{user, support::kKeyPin}};
        return engine.Login() == 0 && engine.CheckOwner() == 0 ? engine.Sign(content, "shown") : -1;
    }

    eseal::SignatureText fields() const { return eseal::SplitSignature(engine.signature_text()).value(); }

    support::ScriptedSealUi ui;
    eseal::CSignUtil engine{ui};
};
