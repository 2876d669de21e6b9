// Imported first by the page's entry, so the ACP library and React's scheduler, which take the
// page's MessageChannel when they load or first yield, find the local one.
import { installLocalTaskChannel } from "../state/local-task-channel";

installLocalTaskChannel();
