#pragma once
// The demo application's skin: what the default skin of the SDK leaves out that the demo's
// screens use (the list rows' swipe buttons). The bundle holds it as its initial skin, and the
// portal sends it with its configuration, which the client keeps for its next start.

inline constexpr const char* demoSkin = R"json({
  "buttons": {
    "primary swipe action": {
      "default": {"background-color": "#2E7D32", "color": "#FFFFFF", "font-size": "13px",
                  "font-weight": "600"}
    },
    "secondary swipe action": {
      "default": {"background-color": "#1565C0", "color": "#FFFFFF", "font-size": "13px",
                  "font-weight": "600"}
    }
  }
})json";
