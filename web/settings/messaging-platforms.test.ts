import { describe, expect, it } from "vitest";
import { gatewayStartable, isMasked, platformsOf } from "./messaging-platforms";

describe("the masking rule", () => {
  it.each([
    ["BOT_TOKEN", false, true],
    ["MYSECRETS", false, true],
    ["API_KEY_ID", false, true],
    ["DB_PASSWORD", false, true],
    ["KEYBOARD_LAYOUT", false, true],
    ["bot_token", false, false],
    ["Bot_Token", false, false],
    ["ALLOWED_USERS", false, false],
    ["ALLOWED_USERS", true, true],
    ["ALLOWED_USERS", "true", false],
  ])("%s with is_password %j masked: %j", (key, isPassword, masked) => {
    expect(isMasked(key, isPassword)).toBe(masked);
  });
});

describe("platforms of an answer", () => {
  it.each([
    ["no platforms member", {}],
    ["platforms not a list", { platforms: { id: "a" } }],
    ["null", null],
    ["a bare list", [{ id: "a" }]],
  ])("%s gives none", (_, answer) => {
    expect(platformsOf(answer)).toEqual([]);
  });

  it("draws wrongly typed fields by their text, drops what cannot be a card or field", () => {
    const [platform, ...rest] = platformsOf({
      platforms: [
        null,
        {
          id: 7,
          name: "<b>Chat</b>",
          state: "needs_user_ids",
          enabled: "yes",
          configured: true,
          error_message: { text: "x" },
          env_vars: [null, { prompt: "no key" }, { key: "A_TOKEN", required: true }, { key: "A_TOKEN", prompt: "again" }],
        },
        { id: 7, env_vars: "none" },
      ],
    });
    expect(platform).toMatchObject({
      cardKey: "7",
      id: "7",
      name: "<b>Chat</b>",
      state: "needs user ids",
      docsUrl: "",
      enabled: false,
      configured: true,
      errorMessage: "",
      variables: [{ key: "A_TOKEN", label: "A_TOKEN", help: "", required: true, isSet: false, masked: true }],
    });
    expect(rest.map((p) => [p.cardKey, p.variables])).toEqual([["7\u00001", []]]);
  });

  it("the gateway starts once a platform is both enabled and configured", () => {
    const of = (...flags: [boolean, boolean][]) =>
      platformsOf({ platforms: flags.map(([enabled, configured], i) => ({ id: `p${i}`, enabled, configured })) });
    expect(gatewayStartable(of([true, false], [false, true]))).toBe(false);
    expect(gatewayStartable(of([true, false], [true, true]))).toBe(true);
    expect(gatewayStartable([])).toBe(false);
  });
});
