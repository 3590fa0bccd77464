#pragma once

#include <string>

/// Texts that the seal controls of every host write alike.
namespace eseal::seal_report {

/// The first line of the report over a document's seals, with its line break. Empty when there are none.
std::string header(int seals, int valid, int failed);

/// What the seal-management log says of a sealing: the script's memo or, without one, the document's file name.
/// Empty for a document that has no name yet.
std::string sign_log_description(const std::string& memo, const std::string& full_name);

}  // namespace eseal::seal_report
