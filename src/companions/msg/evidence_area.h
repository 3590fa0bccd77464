#pragma once

#include <string>

class QWidget;

/// The small picture beside a signer's name: the replayed handwriting of an evidence text, or the logo of a
/// certificate-logo text. Null when the JSON gives neither. The caller owns it.
QWidget* make_evidence_area(const std::string& json);
