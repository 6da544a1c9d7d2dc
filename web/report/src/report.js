// Draws the balance lab report's charts from the data the page carries in #sim-data.
import {
  BarController,
  BarElement,
  CategoryScale,
  Chart,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  PointElement,
  Title,
  Tooltip,
} from "chart.js";

Chart.register(BarController, BarElement, CategoryScale, Legend, LinearScale, LineController,
  LineElement, PointElement, Title, Tooltip);

function shareChart(canvas, chart) {
  const datasets = [
    { type: "bar", label: "seen (%)", data: chart.observed, backgroundColor: "#4e79a7" },
    {
      type: "bar",
      label: "interval (%)",
      data: chart.low.map((low, i) => [low, chart.high[i]]),
      backgroundColor: "rgba(242, 142, 43, 0.45)",
      barPercentage: 0.3,
    },
  ];
  if (chart.designed.some((d) => d !== null)) {
    datasets.push({
      type: "line",
      label: "designed (%)",
      data: chart.designed,
      showLine: false,
      pointRadius: 6,
      pointStyle: "crossRot",
      borderColor: "#e15759",
      borderWidth: 3,
    });
  }
  return new Chart(canvas, {
    data: { labels: chart.labels, datasets },
    options: {
      animation: false,
      responsive: true,
      maintainAspectRatio: false,
      plugins: { title: { display: true, text: chart.title } },
      scales: { x: { stacked: false }, y: { beginAtZero: true, title: { display: true, text: "%" } } },
    },
  });
}

function histogram(canvas, chart) {
  return new Chart(canvas, {
    type: "bar",
    data: {
      labels: chart.labels,
      datasets: [{ label: "count", data: chart.counts, backgroundColor: "#59a14f" }],
    },
    options: {
      animation: false,
      responsive: true,
      maintainAspectRatio: false,
      plugins: { title: { display: true, text: chart.title }, legend: { display: false } },
      scales: { y: { beginAtZero: true } },
    },
  });
}

const data = JSON.parse(document.getElementById("sim-data").textContent);
for (const chart of data.charts) {
  const canvas = document.getElementById(chart.id);
  if (!canvas) continue;
  if (chart.kind === "share") shareChart(canvas, chart);
  else histogram(canvas, chart);
}
