// Addresses the front end opens in the browser.

/** How to install the engine, on the product's own site. */
export const INSTALLATION_GUIDE_URL = "https://corvane.ai/docs/installation";
