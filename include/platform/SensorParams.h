// Host parameter records handed between the video module and the sensor library.
#ifndef NORV_SENSOR_PARAMS_H
#define NORV_SENSOR_PARAMS_H

// Plain value records that carry lens-lock, stream and limited-frames WDR settings between the two
// sides. The setters store what they are given without range checks, and no record looks at
// another, so validating a value is up to the code that reads it. The default constructors give
// each field a defined value, so a record that nobody filled in can still be read.
class SensorZoomFocusParam {
public:
    SensorZoomFocusParam() : m_bLockZoomFocus(false) {}
    // True while lens commands (zoom and focus) are locked.
    bool getLockZoomFocusEnable() const { return m_bLockZoomFocus; }
    void setLockZoomFocusEnable(bool p_bLock) { m_bLockZoomFocus = p_bLock; }

private:
    bool m_bLockZoomFocus;
};

class AVStreamParam {
public:
    AVStreamParam() : m_nEncoderType(0), m_nHeight(0) {}
    AVStreamParam(int p_nEncoderType, int p_nHeight) : m_nEncoderType(p_nEncoderType), m_nHeight(p_nHeight) {}
    int getVideoEncoderType() const { return m_nEncoderType; }
    int getVideoHeight() const { return m_nHeight; }
    void setVideoEncoderType(int p_n) { m_nEncoderType = p_n; }
    void setVideoHeight(int p_n) { m_nHeight = p_n; }

private:
    int m_nEncoderType;
    int m_nHeight;
};

class LimitedFramesWDRModeParam {
public:
    // An unfilled record reads as mode 1, not 0, with limit 0 and both LDC flags off.
    LimitedFramesWDRModeParam() : m_nModeId(1), m_nLimitWdr(0), m_bLdcSupport(false), m_bLdcSwitch(false) {}
    int getLimitFramesModeId() const { return m_nModeId; }
    int getLimitWdr() const { return m_nLimitWdr; }
    bool getLDCSupport() const { return m_bLdcSupport; }
    bool getLDCSwitch() const { return m_bLdcSwitch; }
    void setLimitFramesModeId(int p_n) { m_nModeId = p_n; }
    void setLimitWdr(int p_n) { m_nLimitWdr = p_n; }
    void setLDCSupport(bool p_b) { m_bLdcSupport = p_b; }
    void setLDCSwitch(bool p_b) { m_bLdcSwitch = p_b; }

private:
    int m_nModeId;
    int m_nLimitWdr;
    bool m_bLdcSupport;
    bool m_bLdcSwitch;
};

#endif
