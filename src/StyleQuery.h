// The style query's dynamic style (internal, not exported).
#ifndef STYLE_QUERY_H
#define STYLE_QUERY_H

#include <string>

#include "StyleMemo.h"

struct StyleFeatures;

// buildDnaStyle for getUIStyleFile: the IA library is asked every time, and
// the memo's result given again (with what its build printed) while the
// style text, the features, the channel and every answer are the same.
std::string queryDnaStyle(StyleQueryMemo& p_stMemo, int p_nChannelID, const char* p_szStyle,
                          const StyleFeatures& p_stFeatures);

#endif
