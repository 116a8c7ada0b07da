// The sensor page of one camera channel, drawn from the channel's style text
// (getUIStyleFile) as a camera's web interface draws it: a tab per tab
// element, a control per parameter element. Values come from getParameters;
// what the current scheme's file holds marks the values not stored yet.
"use strict";

// One block: in strict code its functions, classes and constants stay inside it.
{
  const POLL_MS = 1000;
  const LOG_LINES = 300;
  const DAY_NIGHT_CMD = 153;
  const SCHEME_MODE_KEY = 8000; // the scheme rule: fixed, timed, day/night

  const $ = (id) => document.getElementById(id);

  const page = {
    channels: [],
    channel: 0,           // selected, 1-based
    info: null,           // the selected channel as /api/channels last said
    changes: -1,          // the server's count of changes, when values were read
    scheme: null,         // the scheme the values were read in
    controls: [],         // drawn controls, in page order
    hiddenKeys: [],       // parameters the style hides
    values: new Map(),    // key -> value in force
    stored: null,         // /stored answer
    keyNames: new Map(),  // key -> name in the key-command map
    ialogSeq: 0,
    videoSeq: 0,
    sending: Promise.resolve(),  // sets go out one after the other, in order
  };

  class ApiError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  async function api(method, path, body) {
    const init = { method, headers: {} };
    if (method !== "GET") {
      // Always a body, so the request carries its length.
      init.body = body === undefined ? "" : JSON.stringify(body);
      init.headers["Content-Type"] = "application/json";
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (error) {
      throw new ApiError(0, `no answer from the simulator (${error.message})`);
    }
    const type = response.headers.get("Content-Type") || "";
    const data = type.startsWith("application/json") ? await response.json() : await response.text();
    if (!response.ok) {
      const message = data && data.error ? data.error : `HTTP ${response.status}`;
      throw new ApiError(response.status, `${response.status}: ${message}`);
    }
    return data;
  }

  function element(tag, attributes = {}, text) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function valueOf(pairs, key) {
    const pair = pairs.find((p) => p[0] === key);
    return pair === undefined ? undefined : pair[1];
  }

  function show(id, text, failed) {
    const node = $(id);
    node.textContent = text;
    node.classList.toggle("failed", Boolean(failed));
  }

  function lastAnswer(text) {
    $("last-answer").textContent = `last answer: ${text}`;
  }

  // ---- the style ----

  // One parameter element: what it holds and which control it becomes.
  function describeParam(node) {
    const key = parseInt(node.getAttribute("id"), 10);
    const type = node.getAttribute("type") || "";
    const items = Array.from(node.children)
      .filter((child) => child.hasAttribute("index"))
      .map((child) => {
        const index = parseInt(child.getAttribute("index"), 10);
        return { index, name: child.getAttribute("name") || String(index) };
      });
    const hasRange = node.hasAttribute("min") && node.hasAttribute("max");
    let kind = "number";
    if (type === "hidden") kind = "hidden";
    else if (type === "button") kind = "button";
    else if (items.length === 2) kind = "switch";
    else if (items.length > 0) kind = "select";
    else if (hasRange && type !== "spin") kind = "slider";
    return {
      key,
      kind,
      type,
      label: node.getAttribute("name") || page.keyNames.get(key) || `key ${key}`,
      items,
      min: hasRange ? parseInt(node.getAttribute("min"), 10) : undefined,
      max: hasRange ? parseInt(node.getAttribute("max"), 10) : undefined,
    };
  }

  // The tabs of a style text: [{key, name, params}].
  function readStyle(text) {
    const doc = new DOMParser().parseFromString(text, "application/xml");
    const fault = doc.querySelector("parsererror");
    if (fault) throw new Error(`the style does not parse: ${fault.textContent.trim().split("\n")[0]}`);
    const keys = new Set();
    return Array.from(doc.documentElement.children).map((tab, position) => {
      const params = Array.from(tab.querySelectorAll("[id]"))
        .filter((node) => !node.parentElement.closest("[id]") || node.parentElement === tab)
        .map(describeParam);
      // A tab without a key, or with another tab's, still gets a panel of its own.
      let key = tab.getAttribute("key") || `tab${position}`;
      if (keys.has(key)) key = `${key}-${position}`;
      keys.add(key);
      return { key, name: tab.getAttribute("name") || key, params };
    });
  }

  // ---- controls ----

  function optionName(control, value) {
    const item = control.items.find((i) => i.index === value);
    return item ? item.name : String(value);
  }

  function makeInput(control) {
    const id = `c${control.key}`;
    const attrs = { id, "data-key": String(control.key) };
    switch (control.kind) {
      case "select": {
        const select = element("select", attrs);
        for (const item of control.items) select.append(element("option", { value: String(item.index) }, item.name));
        return select;
      }
      case "switch":
        return element("input", {
          ...attrs,
          type: "checkbox",
          role: "switch",
          "data-off": String(control.items[0].index),
          "data-on": String(control.items[1].index),
        });
      case "slider":
        return element("input", { ...attrs, type: "range", min: control.min, max: control.max, step: 1 });
      case "button":
        return element("button", { ...attrs, type: "button", class: "live" }, control.label);
      default: {
        const input = element("input", { ...attrs, type: "number", step: 1 });
        if (control.min !== undefined) input.min = control.min;
        if (control.max !== undefined) input.max = control.max;
        return input;
      }
    }
  }

  function drawControl(control) {
    const row = element("div", { class: "control", "data-param": String(control.key), "data-kind": control.kind });
    const input = makeInput(control);
    const label = element("label", { for: input.id }, control.label);
    label.title = `key ${control.key}`;
    const field = element("div", { class: "field" });
    field.append(input);
    if (control.kind === "slider" || control.kind === "switch") field.append(element("output", { class: "shown" }));
    const note = element("span", { class: "note" });
    const error = element("span", { class: "error", role: "alert", "data-error-for": String(control.key) });
    error.hidden = true;
    row.append(label, field, note, error);
    Object.assign(control, { row, input, note, error, shown: field.querySelector("output"), busy: false });
    if (control.kind === "button") {
      input.addEventListener("click", () => press(control));
    } else {
      input.addEventListener("change", () => change(control));
      // A value being dragged is not overwritten by a refresh; the drag may end anywhere.
      input.addEventListener("pointerdown", () => {
        control.busy = true;
        window.addEventListener("pointerup", () => (control.busy = false), { once: true });
      });
      if (control.kind === "slider") input.addEventListener("input", () => (control.shown.textContent = input.value));
    }
    return row;
  }

  function readControl(control) {
    const input = control.input;
    if (control.kind === "switch") return parseInt(input.checked ? input.dataset.on : input.dataset.off, 10);
    return parseInt(input.value, 10);
  }

  // Shows a value in force, also one the style does not offer.
  function writeControl(control, value) {
    const input = control.input;
    control.row.classList.toggle("no-value", value === undefined);
    if (value === undefined || control.kind === "button") return;
    switch (control.kind) {
      case "select": {
        input.querySelectorAll("option.foreign").forEach((option) => option.remove());
        if (!control.items.some((item) => item.index === value))
          input.append(element("option", { value: String(value), class: "foreign" }, `${value} (not offered)`));
        input.value = String(value);
        break;
      }
      case "switch":
        input.checked = String(value) === input.dataset.on;
        input.indeterminate = String(value) !== input.dataset.on && String(value) !== input.dataset.off;
        control.shown.textContent = optionName(control, value);
        break;
      case "slider":
        input.value = String(value);
        control.shown.textContent = String(value);
        break;
      default:
        input.value = String(value);
    }
  }

  function setError(control, text, warning) {
    control.error.hidden = !text;
    control.error.textContent = text || "";
    control.error.classList.toggle("warning", Boolean(warning));
  }

  // What the stored file says of a key: "stored", "unsaved", "unkept", "no value".
  function stateOf(key) {
    const stored = page.stored;
    const value = page.values.get(key);
    if (value === undefined) return { state: "no-value" };
    if (!stored || !stored.storable) return { state: "unkept", text: "not kept: the factory set is current" };
    if (!stored.present) return { state: "unsaved", text: "unsaved: the scheme has no file yet" };
    const record = stored.records.find((r) => r[0] === key);
    if (!record) return { state: "unkept", text: "not kept by this scheme" };
    if (record[1] !== value) return { state: "unsaved", stored: record[1] };
    return { state: "stored" };
  }

  function showStates() {
    let unsaved = 0;
    for (const control of page.controls) {
      if (control.kind === "button") continue;
      const state = stateOf(control.key);
      control.row.dataset.state = state.state;
      if (state.state === "unsaved") unsaved += 1;
      if (state.stored !== undefined) {
        control.note.textContent = `unsaved · stored ${optionName(control, state.stored)}`;
      } else {
        const missing = state.state === "no-value" ? "no value (getParameters left it out)" : "";
        control.note.textContent = state.text || missing;
      }
    }
    // A tab's key is the style's text: compared, never made into a selector.
    const panels = Array.from(document.querySelectorAll("#panels [role=tabpanel]"));
    for (const tab of document.querySelectorAll("#tabs [role=tab]")) {
      const panel = panels.find((p) => p.dataset.tab === tab.dataset.tab);
      const count = panel ? panel.querySelectorAll('.control[data-state="unsaved"]').length : 0;
      tab.dataset.unsaved = String(count);
    }
    const hidden = page.hiddenKeys.filter((key) => stateOf(key).state === "unsaved").length;
    const flush = $("flush");
    const storable = page.stored && page.stored.storable;
    flush.dataset.unsaved = String(unsaved);
    flush.disabled = !storable;
    flush.textContent = storable
      ? `Flush (${unsaved} unsaved${hidden ? `, ${hidden} hidden` : ""})`
      : "Flush (the factory set is current: nothing to store)";
    $("revert").disabled = !storable;
  }

  async function readValues() {
    const keys = page.controls.filter((c) => c.kind !== "button").map((c) => c.key).concat(page.hiddenKeys);
    const [values, stored] = await Promise.all([
      keys.length ? api("GET", `/api/channels/${page.channel}/params?ids=(${keys.join(",")})`) : { params: [] },
      api("GET", `/api/channels/${page.channel}/stored`),
    ]);
    page.values = new Map(values.params.map((pair) => [pair[0], pair[1]]));
    page.stored = stored;
    for (const control of page.controls) if (!control.busy) writeControl(control, page.values.get(control.key));
    showStates();
  }

  // Why the page would not send a value, as a camera's page would not: "" when it would.
  function refusal(control, value) {
    if (!Number.isInteger(value)) return "not a whole number";
    if (control.min !== undefined && (value < control.min || value > control.max))
      return `outside the style's range ${control.min} to ${control.max}`;
    return "";
  }

  // A changed control: setParameters with saving, then the library's answer.
  function change(control) {
    const value = readControl(control);
    const refused = refusal(control, value);
    if (refused) {
      setError(control, `not sent: ${refused}`);
      writeControl(control, page.values.get(control.key));
      return page.sending;
    }
    page.sending = page.sending.then(() => send(control, [[control.key, value]], true));
    return page.sending;
  }

  // A button parameter triggers its command; as a trigger it is not kept, so
  // the next press is not skipped as an unchanged value.
  function press(control) {
    page.sending = page.sending.then(() => send(control, [[control.key, 1]], false));
    return page.sending;
  }

  async function send(control, pairs, save) {
    const [key, value] = pairs[0];
    setError(control, "");
    control.row.classList.add("pending");
    try {
      const answer = await api("POST", `/api/channels/${page.channel}/params${save ? "" : "?save=0"}`, pairs);
      lastAnswer(`setParameters ${answer.text}${save ? "" : " (not kept)"} → ${answer.result}`);
      const now = valueOf(answer.params, key);
      if (answer.result !== 0) {
        const refused = answer.refusedKey !== undefined ? `: the library refused key ${answer.refusedKey}` : "";
        const stays = now === undefined ? "unread" : optionName(control, now);
        setError(control, `setParameters answered ${answer.result}${refused}; ${control.label} stays ${stays}`);
      } else if (save && now !== undefined && now !== value) {
        setError(control, `the library holds ${optionName(control, now)}, not ${optionName(control, value)}`, true);
      }
      if (now !== undefined) page.values.set(key, now);
      if (control.kind !== "button") writeControl(control, now);
    } catch (error) {
      setError(control, error.message);
      writeControl(control, page.values.get(key));
    } finally {
      control.row.classList.remove("pending");
    }
    await readValues().catch(pageError);
  }

  function drawPage(tabs) {
    const nav = $("tabs");
    const panels = $("panels");
    nav.replaceChildren();
    panels.replaceChildren();
    page.controls = [];
    page.hiddenKeys = [];
    tabs.forEach((tab) => {
      const button = element("button", { type: "button", role: "tab", "data-tab": tab.key }, tab.name);
      const panel = element("div", { class: "panel", role: "tabpanel", "data-tab": tab.key });
      for (const control of tab.params) {
        if (control.kind === "hidden") {
          page.hiddenKeys.push(control.key);
          continue;
        }
        panel.append(drawControl(control));
        page.controls.push(control);
      }
      button.addEventListener("click", () => selectTab(tab.key));
      nav.append(button);
      panels.append(panel);
    });
    if (tabs.length) selectTab(tabs[0].key);
  }

  function selectTab(key) {
    for (const node of document.querySelectorAll("#tabs [role=tab], #panels [role=tabpanel]")) {
      const selected = node.dataset.tab === key;
      if (node.getAttribute("role") === "tab") node.setAttribute("aria-selected", String(selected));
      else node.hidden = !selected;
    }
  }

  function pageError(error) {
    const node = $("page-error");
    node.hidden = !error;
    node.textContent = error ? error.message : "";
  }

  // ---- channels and the scheme bar ----

  function schemeLabel(scheme, schemes) {
    if (scheme < 0) return `${scheme} (none yet)`;
    if (scheme === schemes) return `${scheme} (factory set)`;
    return `${scheme} (${["day", "night"][scheme] || "timed"})`;
  }

  function drawChannelTabs() {
    const nav = $("channels");
    nav.replaceChildren();
    for (const channel of page.channels) {
      const button = element("button", { type: "button", "data-channel": String(channel.id) },
        `Channel ${channel.id} · ${channel.kind}`);
      button.setAttribute("aria-pressed", String(channel.id === page.channel));
      button.addEventListener("click", () => openChannel(channel.id));
      nav.append(button);
    }
  }

  function showChannel(info) {
    page.info = info;
    $("scheme-current").textContent = schemeLabel(info.scheme, info.schemes);
    $("scheme-current").dataset.scheme = String(info.scheme);
    // The rule by the name the Scheme tab gives it, where the style has one.
    const rule = page.controls.find((c) => c.key === SCHEME_MODE_KEY);
    $("scheme-rule-name").textContent = rule ? rule.label : "SchemeMode";
    $("scheme-rule").textContent = rule && info.rule !== null ? optionName(rule, info.rule) : info.ruleName;
    $("scheme-file").textContent = info.storedSchemes === false
      ? `${info.file || "no file"} · no stored schemes: values are lost at a restart`
      : info.file || "no file";
    $("scheme-file").dataset.stored = String(info.storedSchemes !== false);
    $("mode-auto").checked = info.mode !== 0;
    const select = $("scheme-select");
    if (select.options.length !== info.schemes + 1) {
      select.replaceChildren();
      for (let scheme = 0; scheme <= info.schemes; scheme += 1)
        select.append(element("option", { value: String(scheme) }, schemeLabel(scheme, info.schemes)));
    }
    const night = info.dayNight === "night";
    $("daynight-state").textContent = night ? "night" : "day";
    $("daynight-state").dataset.state = info.dayNight;
    $("daynight-toggle").textContent = night ? "Make it day" : "Make it night";
    $("reset-question").textContent =
      `Factory reset of channel ${info.id}: its scheme files are deleted and the factory set applies at once.`;
  }

  function showClock(clock) {
    $("clock-time").textContent = clock.time;
    $("clock-source").textContent = clock.fixed ? "fixed" : "system clock";
  }

  async function openChannel(id) {
    page.channel = id;
    history.replaceState(null, "", `#channel=${id}`);
    drawChannelTabs();
    const info = page.channels.find((c) => c.id === id);
    showChannel(info);
    pageError(null);
    try {
      drawPage(readStyle(await api("GET", `/api/channels/${id}/style`)));
      page.scheme = info.scheme;
      await readValues();
    } catch (error) {
      pageError(error);
    }
  }

  // A bar action: its answer beside it, then what changed.
  async function act(answerId, call, describe) {
    show(answerId, "…");
    try {
      const answer = await call();
      const text = describe(answer);
      show(answerId, text, answer.ok === false);
      lastAnswer(text);
    } catch (error) {
      show(answerId, error.message, true);
    }
    await refresh(true);
  }

  function wireBar() {
    const channelPath = (tail) => `/api/channels/${page.channel}/${tail}`;
    $("flush").addEventListener("click", () =>
      act("staging-answer", () => api("POST", channelPath("flush")), (a) => `flush → ${a.result}: ${a.message}`));
    $("revert").addEventListener("click", () =>
      act("staging-answer", () => api("POST", channelPath("revert")),
        (a) => `resetToLastParameters → ${a.result}${a.ok ? ": the stored values apply again" : ""}`));
    $("scheme-switch").addEventListener("click", () => {
      const scheme = parseInt($("scheme-select").value, 10);
      act("live-answer", () => api("POST", channelPath("scheme"), { scheme }),
        (a) => `setParamScheme(${scheme}) → ${a.result}; current scheme ${a.scheme}`);
    });
    $("mode-auto").addEventListener("change", () => {
      const mode = $("mode-auto").checked ? 1 : 0;
      act("live-answer", () => api("POST", channelPath("mode"), { mode }),
        (a) => `setParamMode(${mode}) → ${a.result}`);
    });
    $("reset").addEventListener("click", () => ($("reset-confirm").hidden = false));
    $("reset-no").addEventListener("click", () => ($("reset-confirm").hidden = true));
    $("reset-yes").addEventListener("click", () => {
      $("reset-confirm").hidden = true;
      act("live-answer", () => api("POST", channelPath("reset")),
        (a) => `resetParameters → ${a.result}; scheme ${a.scheme}`);
    });
    $("daynight-toggle").addEventListener("click", () => {
      const state = page.info && page.info.dayNight === "night" ? "day" : "night";
      act("daynight-answer", () => api("POST", "/api/daynight", { channel: page.channel, state }), (a) => a.message);
    });
    $("clock-fix").addEventListener("click", () => {
      const time = $("clock-input").value.slice(0, 5);
      act("clock-answer", () => api("POST", "/api/clock", { time }), (a) => `device clock fixed at ${a.time}`);
    });
    $("clock-real").addEventListener("click", () =>
      act("clock-answer", () => api("POST", "/api/clock", { time: "real" }), () => "device clock follows the system"));
    $("show-polls").addEventListener("change", () => {
      document.body.classList.toggle("show-polls", $("show-polls").checked);
    });
  }

  // ---- the live panel ----

  function appendLog(list, item) {
    list.append(item);
    while (list.children.length > LOG_LINES) list.firstElementChild.remove();
    list.scrollTop = list.scrollHeight;
  }

  async function readLogs() {
    const calls = await api("GET", `/api/ialog?since=${page.ialogSeq}`);
    for (const call of calls.calls) {
      const poll = call.cmd === DAY_NIGHT_CMD && call.option === "get";
      const name = call.name ? ` ${call.name}` : "";
      const item = element("li", { "data-call": call.call, "data-channel": String(call.channel) },
        `ch${call.channel} ${call.option === "set" ? "set " : ""}${call.call}${name}`);
      item.classList.toggle("failed", call.result !== 0);
      item.classList.toggle("poll", poll);
      appendLog($("ialog"), item);
      page.ialogSeq = call.seq;
    }
    const notes = await api("GET", `/api/video?since=${page.videoSeq}`);
    for (const note of notes.notifications) {
      appendLog($("video"), element("li", {}, `ch${note.channel} key ${note.key} = ${note.value}`));
      page.videoSeq = note.seq;
    }
  }

  // What the server says now; values again when anything may have changed them.
  async function refresh(force) {
    const all = await api("GET", "/api/channels");
    page.channels = all.channels;
    const info = all.channels.find((c) => c.id === page.channel);
    showChannel(info);
    showClock(all.clock);
    if (force || all.changes !== page.changes || info.scheme !== page.scheme) {
      page.changes = all.changes;
      page.scheme = info.scheme;
      await readValues();
    }
    await readLogs();
  }

  async function poll() {
    try {
      await refresh(false);
      $("connection").dataset.state = "live";
      $("connection").textContent = "live";
    } catch (error) {
      $("connection").dataset.state = "lost";
      $("connection").textContent = `connection lost: ${error.message}`;
    }
    setTimeout(poll, POLL_MS);
  }

  async function start() {
    wireBar();
    try {
      const [keys, all, calls, notes] = await Promise.all([
        api("GET", "/api/keys"),
        api("GET", "/api/channels"),
        api("GET", "/api/ialog?limit=0"),
        api("GET", "/api/video?limit=0"),
      ]);
      page.keyNames = new Map(keys.keys.map((k) => [k.key, k.name]));
      page.channels = all.channels;
      page.changes = all.changes;
      page.ialogSeq = calls.latest;
      page.videoSeq = notes.latest;
      $("profile").textContent = `${all.profile.name}: ${all.profile.description}`;
      showClock(all.clock);
      const wanted = parseInt((location.hash.match(/channel=(\d+)/) || [])[1], 10);
      await openChannel(page.channels.some((c) => c.id === wanted) ? wanted : page.channels[0].id);
    } catch (error) {
      pageError(error);
    }
    setTimeout(poll, POLL_MS);
  }

  start();
}
