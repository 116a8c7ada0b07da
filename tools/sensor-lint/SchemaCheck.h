// The first pass over the XML device files: libxml2 reads the text as the page
// and editors read it, and validates it against the schema of its kind (style,
// diversity, module configuration). Internal to sensor-lint.
#ifndef SENSOR_LINT_SCHEMA_CHECK_H
#define SENSOR_LINT_SCHEMA_CHECK_H

#include <string>
#include <vector>

#include "LintContext.h"

namespace sensorlint {

// False, with p_strError, when the built-in schemas do not compile.
bool schemasReady(std::string& p_strError);

// Reports what the schema of the source's kind does not allow, and a text
// that libxml2 finds not well formed. The source parsed with TinyXML and
// nests within the library's bound.
void checkSchema(const Source& p_stSource, LintContext& p_objContext);

// Reports a text nested deeper than the library parses, at its first element
// below the bound.
void reportTooDeep(const Source& p_stSource, int p_nDepth, LintContext& p_objContext);
// A finding for a text with an element wider than the library's attribute
// bound, at that element.
void reportTooWide(const Source& p_stSource, int p_nAttributes, LintContext& p_objContext);

// The attributes that the schema of the kind of file allows on an element of
// that name, in schema order.
std::vector<std::string> schemaAttributes(FileKind p_eKind, const std::string& p_strElement);
// The child elements the schema allows in an element of that name; for "",
// the schema's root elements.
std::vector<std::string> schemaChildren(FileKind p_eKind, const std::string& p_strElement);

}  // namespace sensorlint

#endif
