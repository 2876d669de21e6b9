// Addresses the front end opens in the browser.

/** The installation section of the engine's public source repository. */
export const INSTALLATION_GUIDE_URL = "https://github.com/corvane/corvane-agent#installation";
