#pragma once

#include "model/document.h"

/// What signing and verifying both need to know about annotations and fields.
namespace pdfseal {

enum class AnnotKind { kVendorSignature, kInformation, kSignatureWidget, kOrdinary };

AnnotKind kind_of_annotation(const CObj& annotation);

/// What /SigRecords lists for the page: its references to annotations that have nothing to do with signatures.
std::vector<CObjRef> ordinary_annotations(const Document& document, const CPages& page);

/// The pages of the revision, in order, as its own page tree has them. What the tree lists that is no page, nor a
/// list of pages, or that it lists again, is passed over: the pages after it still count.
std::vector<const IndirectObject*> page_objects(const Revision& revision);

/// The entries of the form's /Fields. Those further down, under /Kids, are not looked for.
std::vector<CObj> readFields(const Revision& revision);
/// The same, reading the catalog and the form through a glance that the caller keeps for more.
std::vector<CObj> readFields(Glance& glance);

/// The field's /T, in UTF-16BE.
std::string field_name(const CObj& field);

}  // namespace pdfseal
