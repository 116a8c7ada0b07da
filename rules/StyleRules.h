// Choices the style work makes, for tools that check or explain device files
// (internal, not exported): which channel a controller is, which files it
// loads, which diversity conditions hold for a module, and which keys' style
// values stand in for the IA defaults. The functions are the library's own
// style code (src/), which every user of them links.
#ifndef STYLE_RULES_H
#define STYLE_RULES_H

class TiXmlAttribute;
struct ModuleConfig;

// The channel id a controller of the device type takes when the host gives it
// p_nChannelID (setChannelID): it decides the style files and every file name.
int controllerChannelId(int p_nDeviceType, int p_nChannelID);

// The style and style diversity files (camera paths) that initSysConf loads for
// the device type on the 1-based channel. False for a device type it rejects;
// such a device still gets the dome files, which the two pointers then name.
bool sysConfStyleFiles(int p_nDeviceType, int p_nChannelID, const char** p_pszStyle, const char** p_pszDiversity);

// True when the condition attribute holds for the module's detail text, as in
// mergeStyle. p_szVal (10 bytes) receives the detail field's value, empty when
// the module has no such field.
bool conditionMatches(const ModuleConfig* p_pstModuleConfig, const TiXmlAttribute* p_pAttr, char* p_szVal);

// The style "value" of a key that may override the IA default
// (isStyleOverrideKey): kStyleValueKeepsDefault keeps the default; a
// KEY_MAX_SHUTTER value from kCustomShutterBase up selects the style's own
// option list with the default value - kCustomShutterBase.
constexpr int kStyleValueKeepsDefault = 100;
constexpr int kCustomShutterBase = 200;

#endif
