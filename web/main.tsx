import { createRoot } from "react-dom/client";
import "./styles/index.css";

function App() {
  return <div className="page-content">Corvane</div>;
}

createRoot(document.getElementById("root")!).render(<App />);
