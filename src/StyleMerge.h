// The diversity merge and the system configuration with the outcome that
// their exported forms (mergeStyle, initSysConf) do not return: whether the
// merged style file was saved (internal, not exported).
#ifndef STYLE_MERGE_H
#define STYLE_MERGE_H

class ModuleConfigure;
struct ModuleConfig;
struct SysConfig;

// mergeStyle; true when the merged style file was saved, and *ui_style then
// holds the file's content. When it was not, *ui_style holds the merge itself
// and a file at the merged style's path is an older merge's.
bool mergeStyleSaving(int p_nChannelID, ModuleConfig* p_pstModuleConfig, char** ui_style, char* ui_styleDiversity);

// initSysConf; the merge's outcome.
bool buildSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure, SysConfig* p_stSysConf);

#endif
