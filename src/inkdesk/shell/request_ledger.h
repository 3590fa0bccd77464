#pragma once

#include <memory>
#include <optional>

#include "framework/sign_request.h"

/// Follows each request from the opening of its document to the reader's exit: where its signed file goes, whether
/// its input is deleted, and which request the result file speaks of.
class RequestLedger {
public:
    explicit RequestLedger(const AppConfig& config) : m_config(config) {}

    /// A request that came with parameters. It takes the place of the earlier one in the result file.
    std::shared_ptr<SignRequest> begin_page_request(JsonParam param, const platform::Path& input);
    /// The latest of those, or null.
    const SignRequest* page_request() const;

    /// Moves a signed working file to the request's output place, or over the document when it has none, and gives
    /// that path. On failure the working file stays, and the last signature is marked as failed.
    std::optional<platform::Path> store_signed_file(const std::shared_ptr<SignRequest>& request,
                                                    const platform::Path& signed_file, const platform::Path& document);

    /// Writes the result file, and only then deletes the input if the request asks for that. It reports on the
    /// request of a page, or else on the last document that was signed, or else on `fallback`, which may be null.
    void finish(const std::shared_ptr<SignRequest>& fallback);

private:
    struct Record {
        std::shared_ptr<SignRequest> request;
        platform::Path input;
        platform::Path signed_file;
        /// Whether the last signed file reached its place.
        bool stored = false;
    };

    bool write_sign_result(const Record& record) const;
    static void delete_input(const Record& record);

    const AppConfig& m_config;
    Record m_page;
    /// The last signed among the documents that were opened by hand.
    Record m_by_hand;
};
