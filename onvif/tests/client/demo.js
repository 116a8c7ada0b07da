// The README's client session: node demo.js PORT USER, the password in
// CALVETTA_ONVIF_PASSWORD; the onvif package from NODE_PATH.
'use strict';
const { Cam } = require('onvif');

const [port, user] = process.argv.slice(2);
new Cam({ hostname: '127.0.0.1', port: Number(port), username: user, password: process.env.CALVETTA_ONVIF_PASSWORD },
  function (err) {
    if (err) throw err;
    console.log('video sources:', this.videoSources.map((s) => s.$.token).join(' '));
    this.getVideoSourceOptions((e, o) => {
      console.log('brightness range:', o.brightness, 'IR cut filter modes:', o.irCutFilterModes);
      this.setImagingSettings({ brightness: 64, contrast: 40 }, () => {
        this.getImagingSettings((e3, s) => {
          console.log('brightness', s.brightness, 'contrast', s.contrast, 'IR cut filter', s.irCutFilter);
          this.setImagingSettings({ brightness: 101 }, (e4) => {
            console.log(e4.message);
            this.setCurrentImagingPreset({ presetToken: 'Scheme_1' }, () =>
              this.getCurrentImagingPreset((e5, p) => {
                console.log('preset:', p.$.token, p.$.type, p.name);
                process.exit(0);
              }));
          });
        });
      });
    });
  });
