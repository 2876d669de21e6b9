// The conversation screen. It changes nothing itself: every action is an operation of the
// session core or the folder chooser, and everything shown comes from the stores.

import { useStore } from "@nanostores/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { cancelPrompt, companionStore, composerDraft, hideCompanion, newChat, sendPrompt } from "../state";
import { AgentSignIn } from "./AgentSignIn";
import { ChatHeader } from "./ChatHeader";
import { Composer } from "./Composer";
import { ConversationSidebar } from "./ConversationSidebar";
import { chooseProject } from "./project-chooser";
import { Transcript } from "./Transcript";
import { useFocusWhenShown } from "./use-focus-when-shown";
import { useAppFields } from "./use-app-fields";

export function ChatShell({ active }: { active: boolean }) {
  const { status, busy, changing, signIn } = useAppFields("status", "busy", "changing", "signIn");
  const quick = useStore(companionStore).view === "quick";
  const [search, setSearch] = useState("");
  const [drawerOpen, setDrawerOpen] = useState(false);
  const textArea = useRef<HTMLTextAreaElement>(null);
  useFocusWhenShown(textArea);

  const locked = busy || changing || status === "connecting";
  const canAct = status === "ready" && !locked && signIn === null;

  const send = () => {
    const text = composerDraft.get();
    if (!canAct || !/\S/.test(text)) return;
    composerDraft.set("");
    // Sent exactly as typed; the turn runs on while the composer is free for the next text.
    void sendPrompt(text);
    textArea.current?.focus();
  };

  const suggest = useCallback((text: string) => {
    composerDraft.set(text);
    textArea.current?.focus();
  }, []);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!active) return;
      const escape = event.key === "Escape";
      if (escape && drawerOpen) {
        event.preventDefault();
        setDrawerOpen(false);
        return;
      }
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "n" && !locked) {
        event.preventDefault();
        void newChat();
      }
      if (escape && quick && !event.defaultPrevented) {
        event.preventDefault();
        hideCompanion();
        return;
      }
      if (escape && busy && !event.defaultPrevented) {
        event.preventDefault();
        void cancelPrompt();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [locked, busy, quick, active, drawerOpen]);

  const classes = ["chat-shell", quick && "quick", drawerOpen && "show-history"].filter(Boolean).join(" ");
  return (
    <div className={classes}>
      {drawerOpen && <button type="button" className="history-backdrop" aria-label="Close conversations" onClick={closeDrawer} />}
      <ConversationSidebar search={search} setSearch={setSearch} closeDrawer={closeDrawer} locked={locked} canAct={canAct} />
      <div className="workspace">
        <ChatHeader quick={quick} locked={locked} drawerOpen={drawerOpen} toggleDrawer={() => setDrawerOpen((open) => !open)} />
        {signIn ? <AgentSignIn signIn={signIn} /> : <Transcript chooseProject={chooseProject} suggest={suggest} />}
        <Composer canAct={canAct} send={send} textArea={textArea} />
      </div>
    </div>
  );
}
