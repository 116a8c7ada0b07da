// The device files' XML schemas, built into the linter from schemas/*.xsd so
// that it needs no installed file to check against (the same files install
// for editors).
#ifndef SENSOR_LINT_SCHEMA_TEXTS_H
#define SENSOR_LINT_SCHEMA_TEXTS_H

namespace sensorlint {

// The text of a schema by its file name ("Style.xsd"), nullptr for another.
const char* schemaText(const char* p_szFileName);

}  // namespace sensorlint

#endif
