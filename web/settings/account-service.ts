// The product account service, whose account page the Settings dialog opens.

const ACCOUNT_SERVICE_URL = "https://account.corvane.ai";

export const ACCOUNT_PAGE_URL = new URL("/account", ACCOUNT_SERVICE_URL).href;
